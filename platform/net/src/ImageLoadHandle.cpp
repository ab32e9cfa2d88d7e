/*
 * Withdraws a load if its loader still lives, then forgets the id.
 */
#include <net/ImageLoadHandle.h>

#include "ImageLoaderState.h"

namespace net {

void ImageLoadHandle::cancel() {
    if (auto loader = m_loader.lock())
        loader->cancel(m_id);
    m_id = 0;
}

} // namespace net
