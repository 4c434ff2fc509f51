// The page's local event bus: native events re-emitted by the facade, plus whatever page
// code emits itself. A throwing handler is logged and does not stop the others.

export type BusHandler<T = unknown> = (payload: T) => void;

export class EventBus {
  private readonly handlers = new Map<string, Set<BusHandler>>();

  on<T = unknown>(name: string, handler: BusHandler<T>): () => void {
    let set = this.handlers.get(name);
    if (!set) {
      set = new Set();
      this.handlers.set(name, set);
    }
    set.add(handler as BusHandler);
    return () => this.off(name, handler);
  }

  off<T = unknown>(name: string, handler: BusHandler<T>): void {
    this.handlers.get(name)?.delete(handler as BusHandler);
  }

  emit(name: string, payload?: unknown): void {
    for (const handler of [...(this.handlers.get(name) ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`[Brimvale] Listener for ${name} failed:`, error);
      }
    }
  }
}
