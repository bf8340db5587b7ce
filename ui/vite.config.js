import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const pageDir = fileURLToPath(new URL('.', import.meta.url));
const testsDir = fileURLToPath(new URL('../tests/', import.meta.url));

// The page's unit tests live in tests/ui, outside this folder: their package imports are
// resolved as if they came from the page's own sources.
const resolveTestImportsFromPage = {
  name: 'resolve-test-imports-from-page',
  enforce: 'pre',
  resolveId(source, importer, options) {
    if (!importer?.startsWith(testsDir) || source.startsWith('.') || source.startsWith('/')) return null;
    return this.resolve(source, `${pageDir}src/main.jsx`, { ...options, skipSelf: true });
  },
};

// gif.js starts its encoder workers from "/gif.worker.js": the build ships the package's
// worker at the root of the output, so it is served from the asset table like every file.
const gifWorker = {
  name: 'gif-worker',
  apply: 'build',
  generateBundle() {
    const path = createRequire(import.meta.url).resolve('gif.js/dist/gif.worker.js');
    const source = readFileSync(path, 'utf8').replace(/\n?\/\/# sourceMappingURL=\S+\s*$/, '\n');
    this.emitFile({ type: 'asset', fileName: 'gif.worker.js', source });
  },
};

// The asset table serves the build output as it is, so the document names its files
// relative to itself and the library code sits in one chunk of its own.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss(), resolveTestImportsFromPage, gifWorker],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/main-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: (info) =>
          (info.names ?? []).some((n) => n.endsWith('.css')) ? 'assets/main-[hash][extname]' : 'assets/[name]-[hash][extname]',
        manualChunks: (id) => (id.includes('node_modules') ? 'vendor' : undefined),
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['../tests/ui/**/*.test.{js,jsx}'],
    setupFiles: ['../tests/ui/setup.js'],
    testTimeout: 30000,
    restoreMocks: true,
  },
  server: { fs: { allow: ['..'] } },
});
