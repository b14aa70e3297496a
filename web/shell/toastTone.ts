// How a toast reads at a glance: a failure in the error colour with an alert icon, a success in
// the success colour with a check, anything else as a plain notice.
export type ToastTone = 'info' | 'success' | 'error';

export type ShowToast = (message: string, tone?: ToastTone) => void;

/**
 * Marks what stays in use whatever has focus (the chat's composer and its Send): the root's
 * toast never lies over it while another place is free of it.
 */
export const TOAST_KEEP_CLEAR = 'data-toast-keep-clear';
