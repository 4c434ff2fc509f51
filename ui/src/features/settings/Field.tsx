import type { ReactNode } from 'react';

// One row of a settings card: label and hint on the left, the control on the right.
export function Field({ label, hint, children, testId }: { label: string; hint?: string; children: ReactNode; testId?: string }) {
  return (
    <div className="settings-field" data-testid={testId}>
      <div className="settings-field-text">
        <span className="settings-field-label">{label}</span>
        {hint && <span className="muted settings-field-hint">{hint}</span>}
      </div>
      <div className="settings-field-control">{children}</div>
    </div>
  );
}

export function Toggle({ checked, onChange, label, testId, disabled }: {
  checked: boolean;
  onChange: (value: boolean) => void;
  label: string;
  testId: string;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className={`settings-switch${checked ? ' on' : ''}`}
      data-testid={testId}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span className="settings-switch-knob" />
    </button>
  );
}

export function Choice<T extends string>({ value, options, onChange, testId, disabled, label }: {
  value: T;
  options: readonly { value: T; label: string }[];
  onChange: (value: T) => void;
  testId: string;
  disabled?: boolean;
  label: string;
}) {
  return (
    <select
      className="input settings-select"
      aria-label={label}
      data-testid={testId}
      value={value}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value as T)}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
