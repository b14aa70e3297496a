export interface AppLogoProps {
  className?: string;
  alt?: string;
}

export function AppLogo({ className = 'app-logo-default', alt = '' }: AppLogoProps) {
  return (
    <img
      src="/quillstack-logo.webp"
      width={28}
      height={28}
      decoding="async"
      alt={alt}
      aria-hidden={alt === '' ? true : undefined}
      className={`app-logo ${className}`}
    />
  );
}
