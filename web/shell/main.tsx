import { createRoot } from 'react-dom/client';
import { AuthProvider } from './auth/AuthProvider';
import { AppRoot } from './root/AppRoot';
import { installLoopbackPageDialogs } from './pageDialogs';
import './styles/index.css';

installLoopbackPageDialogs();

createRoot(document.getElementById('root')!).render(
  <AuthProvider>
    <AppRoot />
  </AuthProvider>,
);
