#include <foundation/ImageNameAssociation.h>

ObjectAssociation<std::string>& imageNameAssociation() {
    static ObjectAssociation<std::string> association(AssociationPolicy::retainNonatomic);
    return association;
}
