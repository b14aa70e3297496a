/** The font name the note PDF sets its code in; the generator is given DejaVu Sans Mono under it. */
export const CODE_FONT = 'DejaVuSansMono';
