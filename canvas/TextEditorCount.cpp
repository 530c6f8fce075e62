/*
 * Holds one counter for the whole process, which its callers share without locking.
 */
#include "canvas/TextEditorCount.h"

namespace {
int editorCount = 0;
} // namespace

int openTextEditors()
{
    return editorCount;
}

void noteTextEditorOpened()
{
    ++editorCount;
}

void noteTextEditorClosed()
{
    if (editorCount > 0)
        --editorCount;
}
