// Which pictures may become the avatar: JPEG or PNG, at most 2 MiB, and only for signed-in users.
export const AVATAR_MAX_BYTES = 2 * 1024 * 1024;
export const AVATAR_TYPES = ['image/jpeg', 'image/png'];

export type AvatarProblem = 'guest' | 'type' | 'size';

export function avatarProblem(file: Pick<File, 'type' | 'size'>, guest: boolean): AvatarProblem | null {
  if (guest) return 'guest';
  if (!AVATAR_TYPES.includes(file.type)) return 'type';
  if (file.size > AVATAR_MAX_BYTES) return 'size';
  return null;
}
