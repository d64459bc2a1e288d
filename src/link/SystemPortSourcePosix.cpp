#include "link/SystemPortSource.h"

#include <libserialport.h>

bool SystemPortSource::listPorts(std::vector<PortInfo>& out) {
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) return false;
    for (sp_port** port = ports; *port; ++port) {
        const char* name = sp_get_port_name(*port);
        const char* description = sp_get_port_description(*port);
        out.push_back({name ? name : "", description ? description : ""});
    }
    sp_free_port_list(ports);
    return true;
}
