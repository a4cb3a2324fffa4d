#pragma once
// The keys the text of a row of numbers takes. The filter only keeps other
// keys out: what a pasted or typed text means is the row's own reader's
// business, which refuses a text that does not read with the change
// handler's one message. The toolkit's own filter would show a box of its
// own before that one, keep the text in the row, and (for real numbers)
// take the locale's decimal separator instead of the "." the row reads.
// A comma or a full stop is let in, never dropped: dropped, "1,5" would
// read as another number, 15. The keypad's decimal key types the ".".

#include <wx/validate.h>

wxValidator* WholeNumberKeys();
wxValidator* RealNumberKeys();
