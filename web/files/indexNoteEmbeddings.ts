// Placeholder: embeddings are computed once the Files workspace brings its embedding worker.
export async function indexNoteEmbeddings(_vaultRoot: string, _relativePaths: string[]): Promise<void> {}
