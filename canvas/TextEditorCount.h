#pragma once

/// The number of text boxes being edited in place on any canvas. While it is
/// not 0 the drawing tools make no shapes and no text box shows its edit
/// button or selection frame. Each edit adds one when it opens and takes one
/// away once when it ends, so the count never drops below 0. GUI thread only.
int openTextEditors();
void noteTextEditorOpened();
void noteTextEditorClosed();
