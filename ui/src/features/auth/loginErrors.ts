// The login page's message for a failed sign-in, by what went wrong.
import { isAxiosError } from 'axios';

export type LoginErrorKey =
  | 'login.errors.invalidCredentials'
  | 'login.errors.badRequest'
  | 'login.errors.unexpected'
  | 'login.errors.network';

export function loginErrorKey(error: unknown): LoginErrorKey {
  if (!isAxiosError(error)) return 'login.errors.unexpected';
  const status = error.response?.status;
  if (status === undefined) return 'login.errors.network';
  if (status === 401) return 'login.errors.invalidCredentials';
  if (status === 400) return 'login.errors.badRequest';
  return 'login.errors.unexpected';
}
