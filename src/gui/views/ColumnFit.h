#pragma once

class TRecordView;

// Sets each shown column of view as wide as its content: the widest of the
// header and the texts of the first sampleRows rows, at least as wide as the
// column's in-place editor (so that a date or time editor is never cut), and
// at most the cap (a long project or booking text leaves room for
// "Betreff" and "Kunde"; its tooltip and editor show the rest).
void FitColumnsToContents(TRecordView& view, int sampleRows = 300);
