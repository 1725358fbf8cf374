// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace queue {

class FlexGrid;

// The download list's table at start: 12 columns, the header row only, the initial header.
void setUpDownloadListTable(FlexGrid& grid);

// Lays the columns out: a tall header row, the description and status columns visible,
// columns 3 to 11 (the row's record fields) hidden.
void makeflx(FlexGrid& grid);

// The header present before any language is applied; a language's header names columns
// 0 to 9 only, so columns 10 and 11 keep these titles.
extern const char* const kInitialListHeader;

} // namespace queue
