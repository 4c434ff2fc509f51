export function Spinner({ label }: { label?: string }) {
  return (
    <div className="spinner-wrap" role="progressbar" aria-label={label}>
      <span className="spinner" />
    </div>
  );
}
