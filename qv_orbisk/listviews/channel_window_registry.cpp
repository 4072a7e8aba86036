/*
 * Holds one process-wide registry pointer, null until set, without owning it or locking around it.
 */
#include "qv_orbisk/listviews/channel_window_registry.h"

namespace qv2 {
namespace {
ChannelWindowRegistry* g_registry = nullptr;
}

void set_channel_window_registry(ChannelWindowRegistry* registry) { g_registry = registry; }
ChannelWindowRegistry* channel_window_registry() { return g_registry; }

}  // namespace qv2
