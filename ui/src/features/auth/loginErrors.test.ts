import { AxiosError } from 'axios';
import { describe, expect, it } from 'vitest';
import { loginErrorKey } from './loginErrors';

const withStatus = (status: number) =>
  new AxiosError('failed', 'ERR_BAD_REQUEST', undefined, undefined, { status, statusText: '', headers: {}, config: {} as never, data: {} });

describe('login error texts', () => {
  it.each([
    [withStatus(401), 'login.errors.invalidCredentials'],
    [withStatus(400), 'login.errors.badRequest'],
    [withStatus(403), 'login.errors.unexpected'],
    [withStatus(500), 'login.errors.unexpected'],
    [new AxiosError('Could not connect', 'ERR_NETWORK'), 'login.errors.network'],
    [new Error('store_auth_token failed'), 'login.errors.unexpected'],
  ])('%s -> %s', (error, key) => {
    expect(loginErrorKey(error)).toBe(key);
  });
});
