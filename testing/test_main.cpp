// The main of every test executable. Like the program's own main it sets up
// the protocol library's logging first, so tests see the same loggers.
#include <gmock/gmock.h>

#include "lib_qv_protocol/base/protocol_logging.h"

int main(int argc, char** argv) {
  qv::configure_protocol_logging();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
