// Every net test program runs with CORVANE_HOME set to a fresh folder, removed at exit, so the program's
// folders (temporary downloads, caches, defaults) never touch the user's.
#include <testkit/TemporaryFolder.h>

namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

} // namespace
