#pragma once
// The toolkit's image handlers the program uses, registered in one place so
// that the program and its tests decode the same formats.

// PNG, ICO, CUR, ANI and XPM; BMP is always present. No JPEG or GIF handler
// is registered. Calling it again adds nothing.
void RegisterReportImageHandlers();
