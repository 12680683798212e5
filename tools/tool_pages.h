#pragma once
// The optional tool pages, handed to the plug-in layer's tool set. A bundle's registration calls this
// before it makes its factory; a page that is not installed is never made. The film-gate kernels'
// makers are installed with them.
namespace quenatix::ofx {

void install_tool_pages();

} // namespace quenatix::ofx
