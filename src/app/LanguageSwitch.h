#pragma once

class frmMain2;

// Switches the window to language `index` (0 Turkish ... 4 English): every translated caption,
// the eight text fields and the list header; the address box shows the new placeholder (which
// disables the add button); the index is remembered in the settings store; the list is laid
// out again. Texts already in the list and the status line are left as they are.
void switchLanguage(frmMain2& window, int index);
