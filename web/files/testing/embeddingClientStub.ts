// The embedding client without its worker, for tests of the Files workspace that mock it: no
// model loads, every embedding is missing and every note's state unknown.
export const embedText = async () => null;
export const indexNoteEmbedding = async () => undefined;
export const indexNoteEmbeddings = async () => [];
export const indexNoteEmbeddingsTogether = async () => [];
export const getEmbeddingModelState = () => ({ phase: 'idle', progressPct: 0 });
export const subscribeEmbeddingModelState = () => () => undefined;
export const getNoteEmbeddingState = () => null;
export const setNoteEmbeddingState = () => undefined;
export const subscribeNoteEmbeddingState = () => () => undefined;
export const normalizeNotePath = (p: string) => p.trim().replace(/\\/g, '/');
export const warmEmbeddingModel = () => undefined;
export const embeddingWorkerStarted = () => false;
