// The stacking layers of overlays and floating parts; each has its rule in the frame's style
// sheet, so a dialog can only be put on a layer that exists.
export type Layer =
  | 'layer-50'
  | 'layer-120'
  | 'layer-200'
  | 'layer-295'
  | 'layer-300'
  | 'layer-305'
  | 'layer-310'
  | 'layer-315'
  | 'layer-316'
  | 'layer-318'
  | 'layer-320'
  | 'layer-322'
  | 'layer-324'
  | 'layer-325'
  | 'layer-326'
  | 'layer-327';
