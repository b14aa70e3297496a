// The page's root until the frame of title bar, workspaces and settings takes its place.
export function App() {
  return (
    <main className="qv-app-root">
      <h1>Quillstack</h1>
    </main>
  );
}
