import { createRoot } from 'react-dom/client';
import { AuthProvider } from './providers/AuthProvider';
import { AppRoot } from './AppRoot';
import { installLoopbackPageDialogs } from '../shell/dialogs/pageDialogs';
import '../shell/styles/index.css';

installLoopbackPageDialogs();

createRoot(document.getElementById('root')!).render(
  <AuthProvider>
    <AppRoot />
  </AuthProvider>,
);
