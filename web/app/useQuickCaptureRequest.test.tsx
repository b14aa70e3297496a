import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { ModalFrame } from '../shell/dialogs/ModalFrame';
import { renderInDocument, type Mounted } from '../shell/testing/renderInDocument';
import { useQuickCaptureRequest } from './useQuickCaptureRequest';

let seen: ReturnType<typeof useQuickCaptureRequest> | undefined;

function Frame({ errorBox, otherDialog = false }: { errorBox: boolean; otherDialog?: boolean }) {
  seen = useQuickCaptureRequest();
  return (
    <>
      {errorBox ? (
        <ModalFrame layer="layer-310" label="Couldn't import PDF" errorBox onClose={() => undefined}>
          <p>The PDF has no text.</p>
        </ModalFrame>
      ) : null}
      {otherDialog ? (
        <ModalFrame layer="layer-315" label="Settings" onClose={() => undefined}>
          <p>Settings</p>
        </ModalFrame>
      ) : null}
      {seen.open ? <p className="capture">Quick capture</p> : null}
    </>
  );
}

describe('useQuickCaptureRequest', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });
  const capture = () => m!.container.querySelector('.capture');

  it('asked for over an open error box, waits until it is closed and then opens', async () => {
    m = await renderInDocument(<Frame errorBox />);
    await act(async () => seen!.request());
    expect(capture()).toBeNull();
    await act(async () => seen!.request());
    expect(capture()).toBeNull();
    await m.rerender(<Frame errorBox={false} />);
    expect(capture()).not.toBeNull();
    await act(async () => seen!.close());
    expect(capture()).toBeNull();
  });

  it('opens at once without an error box, also over a dialog that is none', async () => {
    m = await renderInDocument(<Frame errorBox={false} otherDialog />);
    await act(async () => seen!.request());
    expect(capture()).not.toBeNull();
  });

  it('stays open when an error box comes while it is shown', async () => {
    m = await renderInDocument(<Frame errorBox={false} />);
    await act(async () => seen!.request());
    await m.rerender(<Frame errorBox />);
    expect(capture()).not.toBeNull();
    await m.rerender(<Frame errorBox={false} />);
    expect(capture()).not.toBeNull();
  });
});
