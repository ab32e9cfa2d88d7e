#include <editor/Interfaces.h>

#include "EditViewControllerInterface.h"

#include <ui/InterfaceRegistry.h>

namespace editor {

void registerInterfaces() {
    ui::InterfaceRegistry::shared().registerInterface("EditViewController", editViewControllerInterface);
}

} // namespace editor
