// The page's HTTP client. Every request goes out through the core (see httpRouting.ts);
// the frame adds its connection-monitor hook to this same instance.
import axios from 'axios';
import { whenNativeReady } from '@/native/native';
import { contentTypeDefaults, createHttpRequestAdapter } from './httpRouting';

export const http = axios.create({
  adapter: createHttpRequestAdapter(async (args) => (await whenNativeReady()).call('http_request', args)),
  transformRequest: [contentTypeDefaults],
  // The adapter already decoded the answer as the request asked.
  transformResponse: [(data: unknown) => data],
});

declare module 'axios' {
  interface AxiosRequestConfig {
    /** The request's failure is not reported to the connection monitor (its own health check). */
    skipConnectionReport?: boolean;
  }
}
