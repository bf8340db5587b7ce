// A key handler for a dialog's text field: Enter confirms, Escape cancels, and neither
// reaches the page behind the dialog as a default action.
export function confirmOrCancelKeys(confirm, cancel) {
  return (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      confirm();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      cancel();
    }
  };
}
