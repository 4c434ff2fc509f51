// The web-service client: one import for every endpoint.
export * from './account';
export * from './catalogue';
export * from './client';
export * from './content';
export * from './installationId';
export type * from './types';
