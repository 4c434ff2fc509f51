// Account endpoints: sign-in, the user record with its server list, the avatar and the
// server-list edits.
import { callApi, type CallOptions } from './client';
import type { LoginAnswer, WpUser } from './types';

export async function login(username: string, password: string): Promise<LoginAnswer> {
  const response = await callApi<LoginAnswer>('post', 'users/login', { data: { username, password } });
  return response.data && typeof response.data === 'object' ? response.data : {};
}

export async function fetchUser(userId: string | number, options: CallOptions = {}): Promise<WpUser> {
  const response = await callApi<WpUser>('get', `users/${encodeURIComponent(String(userId))}`, { ...options, auth: true });
  return response.data;
}

function fileForm(file: Blob, name?: string): FormData {
  const form = new FormData();
  form.append('file', file, name ?? (file instanceof File ? file.name : 'upload'));
  return form;
}

export async function uploadAvatar(file: Blob, options: CallOptions = {}): Promise<{ avatar_url?: string }> {
  const response = await callApi<{ avatar_url?: string }>('post', 'users/avatar', { ...options, auth: true, data: fileForm(file) });
  return response.data ?? {};
}

export async function updateUserMeta(meta: { user_servers: unknown[]; [key: string]: unknown }, options: CallOptions = {}): Promise<unknown> {
  const response = await callApi('post', 'users/update-meta', { ...options, auth: true, data: { meta } });
  return response.data;
}

export async function deleteServer(serverId: string, options: CallOptions = {}): Promise<{ message?: string }> {
  const response = await callApi<{ message?: string }>('post', 'users/delete-server', { ...options, auth: true, data: { s_id: serverId } });
  return response.data ?? {};
}

export async function uploadServerLogo(file: Blob, options: CallOptions = {}): Promise<{ attachment_url?: string }> {
  const response = await callApi<{ attachment_url?: string }>('post', 'users/upload-server-logo', {
    ...options,
    auth: true,
    data: fileForm(file),
  });
  return response.data ?? {};
}

export async function validateServerId(serverId: string, options: CallOptions = {}): Promise<boolean> {
  const response = await callApi<{ isUnique?: boolean }>('post', 'validate-server-id', { ...options, auth: true, data: { s_id: serverId } });
  return response.data?.isUnique === true;
}
