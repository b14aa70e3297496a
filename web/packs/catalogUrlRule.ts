// Which catalogue addresses a build may carry: the catalogue decides which archives the program
// downloads, so the gateway's rule holds for it too (HTTPS, or plain HTTP to this computer for
// the test stand-ins). Kept free of build settings so that the build configuration can use it.
import { checkGatewayAddress } from '../shell/gatewayAddress';

export function isAllowedCatalogUrl(url: string): boolean {
  return checkGatewayAddress(url).ok;
}
