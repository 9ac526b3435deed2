// The Russian archiver as it would start on an 8088: the same driver, with
// the processor test answering "older than the 80286".
#include "driver/driver.h"
#include "platform/dos.h"

namespace kelvo::dos {
bool ProcessorIs286OrLater() { return false; }
}  // namespace kelvo::dos

int main(int argc, char** argv) { return kelvo::RunArchiver(argc, argv, {}); }
