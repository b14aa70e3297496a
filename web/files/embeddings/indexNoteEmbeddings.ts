// The root reaches the embedding client's batch indexing through this module.
export { indexNoteEmbeddings } from './embeddingClient';
