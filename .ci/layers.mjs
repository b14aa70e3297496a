// The layer orders of both import checkers: check-imports.mjs reads WEB_LAYERS for web/,
// check-includes.mjs reads SOURCE_LAYERS for src/. Each runs from the top (may use everything
// below it) to the ground (uses no other layer); a layer uses only itself and what lies below.

// Why this order: the Files workspace reads the vault's catalogue lists and builds prompts from
// them, the chat opens the pack library, and the guide (part of the frame) renders with the same
// Markdown pieces as the preview, which take their link opener from whoever renders them.
export const WEB_LAYERS = ['app', 'chat', 'packs', 'files', 'catalogues', 'shell', 'markdown'];

// A layer of src/ is a folder below it; the longest one that holds a file is its layer. Layers
// written together in one entry are peers: the two hosts build on the shell, never on each
// other, since each is a program of its own. Inside a layer its folders (features such as
// commands/vault) and the folders inside those (their parts, such as commands/vault/pdf) include
// each other in no circle.
export const SOURCE_LAYERS = [['shell/gtk', 'shell/browser'], 'shell', 'commands', 'lib', 'support'];
