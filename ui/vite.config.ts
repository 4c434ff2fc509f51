/// <reference types="vitest/config" />
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// JSX goes through esbuild's automatic runtime; no React plugin is needed for a build.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  base: '/',
  // "@/" is src/, so imports between folders read the same from anywhere (tsconfig.json has the same).
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Keep every asset a real file: the executable serves them with their own MIME types.
    assetsInlineLimit: 0,
    // The files are served from the executable's memory, so one larger script costs nothing.
    chunkSizeWarningLimit: 1024,
    rollupOptions: {
      // Libraries mark their modules "use client" for server rendering, which this page has not.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  // The development origin that development builds of the window allow.
  server: { host: 'localhost', port: 1420, strictPort: true },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'eslint/**/*.test.ts'],
    environment: 'node',
  },
});
