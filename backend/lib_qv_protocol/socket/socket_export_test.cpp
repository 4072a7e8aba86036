// The test program links the socket family as the main program does, so the
// family's symbols must be found by name in the running executable.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(SocketExportTest, FamilyIsFoundByNameInTheProgram) {
  const char* const names[] = {
      "_ZTI11BasicSocket",                  // typeinfo for BasicSocket
      "_ZTIN11BasicSocket5ErrorE",          // typeinfo for BasicSocket::Error
      "_ZTV10InetSocket",                   // vtable for InetSocket
      "_ZN10InetSocketC1ENS_9BlockModeEi",  // InetSocket::InetSocket(BlockMode, int)
      "_ZN10InetSocket13send_forcedlyEPKcjPN11BasicSocket5ErrorE",
      "_ZN9UDPSocketC1Ev",       // UDPSocket::UDPSocket()
      "_ZTV16SerialPortSocket",  // vtable for SerialPortSocket
      "_ZN10FileSocketC1Ev",     // FileSocket::FileSocket()
      "_ZTV15FileGroupSocket",   // vtable for FileGroupSocket
      "_ZTV11DummySocket",       // vtable for DummySocket
  };
  void* program = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(program, nullptr);
  for (const char* name : names) {
    EXPECT_NE(dlsym(program, name), nullptr) << name;
  }
  dlclose(program);
}

}  // namespace
