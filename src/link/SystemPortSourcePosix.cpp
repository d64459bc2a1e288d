/*
 * Lists the system's serial ports through libserialport, copying each port's name, description and
 * transport into a PortInfo, then frees the library's list.
 */
#include "link/SystemPortSource.h"

#include <libserialport.h>

namespace {

PortTransport transportOf(sp_port* port) {
    switch (sp_get_port_transport(port)) {
    case SP_TRANSPORT_USB:
        return PortTransport::usb;
    case SP_TRANSPORT_BLUETOOTH:
        return PortTransport::bluetooth;
    case SP_TRANSPORT_NATIVE:
        break;
    }
    // Native ports, and any transport not named above, are reported as native.
    return PortTransport::native;
}

} // namespace

bool SystemPortSource::listPorts(std::vector<PortInfo>& out) {
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) return false;
    for (sp_port** port = ports; *port; ++port) {
        const char* name = sp_get_port_name(*port);
        const char* description = sp_get_port_description(*port);
        // A null name or description becomes an empty string.
        out.push_back({name ? name : "", description ? description : "", transportOf(*port)});
    }
    sp_free_port_list(ports);
    return true;
}
