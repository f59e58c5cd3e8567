#include "ui/theme/SoftwareRendering.h"

#include <QQuickWindow>

namespace tarnwell {

void useSoftwareRendering() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt's X11 platform connects to GLX at start even when nothing draws with OpenGL, which maps the driver.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

} // namespace tarnwell
