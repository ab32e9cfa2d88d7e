/*
 * Provides one process-wide association that attaches strings to objects, built on first use.
 */
#include <foundation/ImageNameAssociation.h>

namespace foundation {

ObjectAssociation<std::string>& imageNameAssociation() {
    static ObjectAssociation<std::string> association(AssociationPolicy::retainNonatomic);
    return association;
}

} // namespace foundation
