import { createRoot } from 'react-dom/client';
import { AuthProvider } from './auth/AuthProvider';
import { AppRoot } from './root/AppRoot';
import './styles/index.css';

createRoot(document.getElementById('root')!).render(
  <AuthProvider>
    <AppRoot />
  </AuthProvider>,
);
