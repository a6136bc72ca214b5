// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A Silicon Labs CP2112 USB-to-SMBus bridge with 8 GPIO lines, modelled on the host and
// handed to an emulated PC as a redirected USB device (the usbredir protocol that QEMU's
// usb-redir speaks).  In the guest, xHCI, usbhid and the kernel's own hid-cp2112 driver
// bind it and make a gpiochip labelled "cp2112_gpio".  The model sits outside the guest,
// so its record of the lines is the judge of what a program there drove, not the
// program's own account.
//
//   gpio_kernel_adapter SOCKET RECORD CONTROL_DIR
//
// Listens on the unix socket SOCKET for QEMU (-chardev socket,path=SOCKET -device
// usb-redir).  RECORD gets one line per event, stamped with the host's CLOCK_MONOTONIC
// (t=, ms) and CLOCK_REALTIME (wall=, s):
//   LINES t=… wall=… byte=B       the lines driven high changed (bit i = GPIO i)
//   UNPLUG t=… wall=…             the adapter was pulled out: the lines fall to 0
//   PLUG t=… wall=…               plugged back in, as fresh from power-up
//   MARK t=… wall=… name=NAME     a moment the guest asked to have recorded
//   HELLO, END                    QEMU connected; the model stopped
// The guest asks through CONTROL_DIR, which it shares: an empty file "unplug", "plug" or
// "mark.NAME" there is acted on, recorded, and removed, so the guest knows it was done.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <usbredirparser.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// What the host driver sees of the device: a full-speed HID function.
constexpr std::uint16_t kVendor = 0x10c4;  // Silicon Labs
constexpr std::uint16_t kProduct = 0xea90; // CP2112
constexpr std::uint8_t kInterruptIn = 0x81;
constexpr std::uint8_t kInterruptOut = 0x01;
constexpr std::uint16_t kMaxPacket = 64;

// HID feature reports hid-cp2112 (Linux 6.1) uses for probe and GPIO, each buffer
// starting with its report ID.
constexpr std::uint8_t kGpioConfig = 0x02; // [id, direction (1 = out), push-pull, special, clock]
constexpr std::uint8_t kGpioGet = 0x03;    // [id, latch]
constexpr std::uint8_t kGpioSet = 0x04;    // [id, values, mask]
constexpr std::uint8_t kVersion = 0x05;    // [id, part number, firmware version]
constexpr std::uint8_t kSmbusConfig = 0x06;
constexpr std::uint8_t kLockByte = 0x20;   // read when the driver sets up its sysfs files
constexpr std::uint8_t kPartNumber = 0x0c; // CP2112
constexpr std::size_t kSmbusConfigLength = 14;

// A vendor usage page with the reports above (sizes without the ID byte), and the SMBus
// read/write reports the driver expects to find.
constexpr std::array<std::uint8_t, 71> kReportDescriptor{
    0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08,
    0x85, 0x02, 0x95, 0x04, 0x09, 0x01, 0xb1, 0x02, // feature 0x02: 4 bytes
    0x85, 0x03, 0x95, 0x01, 0x09, 0x01, 0xb1, 0x02, // feature 0x03: 1
    0x85, 0x04, 0x95, 0x02, 0x09, 0x01, 0xb1, 0x02, // feature 0x04: 2
    0x85, 0x05, 0x95, 0x02, 0x09, 0x01, 0xb1, 0x02, // feature 0x05: 2
    0x85, 0x06, 0x95, 0x0d, 0x09, 0x01, 0xb1, 0x02, // feature 0x06: 13
    0x85, 0x13, 0x95, 0x3f, 0x09, 0x01, 0x81, 0x02, // input 0x13: 63 (SMBus read data)
    0x85, 0x14, 0x95, 0x3f, 0x09, 0x01, 0x91, 0x02, // output 0x14: 63 (SMBus write)
    0xc0,
};
constexpr std::array<std::uint8_t, 18> kDeviceDescriptor{
    18, 1, 0x00, 0x02, 0, 0, 0, kMaxPacket, kVendor & 0xff, kVendor >> 8, kProduct & 0xff, kProduct >> 8,
    0x00, 0x01, 1, 2, 0, 1};
// One configuration, one HID interface, interrupt IN and OUT at 1 ms.
constexpr std::array<std::uint8_t, 41> kConfigDescriptor{
    9, 2, 41, 0, 1, 1, 0, 0x80, 50,
    9, 4, 0, 0, 2, 3, 0, 0, 0,
    9, 0x21, 0x11, 0x01, 0, 1, 0x22, kReportDescriptor.size(), 0,
    7, 5, kInterruptIn, 3, kMaxPacket, 0, 1,
    7, 5, kInterruptOut, 3, kMaxPacket, 0, 1,
};
constexpr std::array<const char *, 3> kStrings{nullptr, "Silicon Laboratories", "CP2112 HID USB-to-SMBus Bridge (model)"};

// USB standard and HID class requests.
constexpr std::uint8_t kGetStatus = 0x00;
constexpr std::uint8_t kGetDescriptor = 0x06;
constexpr std::uint8_t kHidGetReport = 0x01;
constexpr std::uint8_t kHidSetReport = 0x09;
constexpr std::uint8_t kClassInterfaceIn = 0xa1;
constexpr std::uint8_t kClassInterfaceOut = 0x21;
constexpr std::uint8_t kDirectionIn = 0x80;

// How often the control folder is looked at: well under a step of the panel.
constexpr int kControlPollMs = 5;

volatile std::sig_atomic_t stopping = 0;

FILE *record = nullptr;
int peer = -1;
usbredirparser *parser = nullptr;

struct Adapter {
    bool plugged = true;
    std::uint8_t configuration = 0;
    bool receiving = false;
    // The chip's GPIO registers, as after power-up: all inputs, latch low.
    std::uint8_t direction = 0;
    std::uint8_t pushPull = 0xff;
    std::uint8_t latch = 0;
    std::array<std::uint8_t, kSmbusConfigLength> smbus{kSmbusConfig, 0x00, 0x01, 0x86, 0xa0, 0x02};
    std::uint8_t driven = 0; // last recorded: lines that are outputs and high
};
Adapter adapter;

void stamp(const char *event, const std::string &rest = {})
{
    timespec mono{}, wall{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    clock_gettime(CLOCK_REALTIME, &wall);
    std::fprintf(record, "%s t=%lld.%06ld wall=%lld.%06ld%s%s\n", event,
        static_cast<long long>(mono.tv_sec) * 1000 + mono.tv_nsec / 1000000, (mono.tv_nsec % 1000000),
        static_cast<long long>(wall.tv_sec), wall.tv_nsec / 1000, rest.empty() ? "" : " ", rest.c_str());
    std::fflush(record);
}

// A line drives the winding when it is an output and its latch is high.
void noteLines()
{
    const auto driven = static_cast<std::uint8_t>(adapter.direction & adapter.latch);
    if (driven == adapter.driven)
        return;
    adapter.driven = driven;
    stamp("LINES", "byte=" + std::to_string(driven));
}

// GET_REPORT: the report's bytes, or none to stall.
std::vector<std::uint8_t> getReport(std::uint8_t id)
{
    switch (id) {
    case kGpioConfig: return {kGpioConfig, adapter.direction, adapter.pushPull, 0, 0};
    case kGpioGet: return {kGpioGet, adapter.latch};
    case kVersion: return {kVersion, kPartNumber, 0x02};
    case kSmbusConfig: return {adapter.smbus.begin(), adapter.smbus.end()};
    case kLockByte: return {kLockByte, 0xff}; // nothing locked
    default: return {};
    }
}

// SET_REPORT: false to stall.
bool setReport(const std::uint8_t *data, int length)
{
    if (length < 1)
        return false;
    switch (data[0]) {
    case kGpioConfig:
        if (length >= 3) {
            adapter.direction = data[1];
            adapter.pushPull = data[2];
        }
        noteLines();
        return true;
    case kGpioSet:
        if (length >= 3)
            adapter.latch = static_cast<std::uint8_t>((adapter.latch & ~data[2]) | (data[1] & data[2]));
        noteLines();
        return true;
    case kSmbusConfig:
        if (static_cast<std::size_t>(length) >= kSmbusConfigLength)
            std::memcpy(adapter.smbus.data(), data, kSmbusConfigLength);
        return true;
    default:
        return false;
    }
}

std::vector<std::uint8_t> stringDescriptor(std::uint8_t index)
{
    if (index == 0)
        return {4, 3, 0x09, 0x04}; // US English
    if (index >= kStrings.size())
        return {};
    std::vector<std::uint8_t> out{0, 3};
    for (const char *c = kStrings[index]; *c; ++c) {
        out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(0);
    }
    out[0] = static_cast<std::uint8_t>(out.size());
    return out;
}

// The device as QEMU must know it before it attaches it: its interface and endpoints.
void announce()
{
    usb_redir_interface_info_header interfaces{};
    interfaces.interface_count = 1;
    interfaces.interface_class[0] = 3; // HID
    usbredirparser_send_interface_info(parser, &interfaces);
    usb_redir_ep_info_header endpoints{};
    for (auto &type : endpoints.type)
        type = usb_redir_type_invalid;
    // Index: endpoint number, +16 for IN.
    endpoints.type[0] = endpoints.type[16] = usb_redir_type_control;
    endpoints.max_packet_size[0] = endpoints.max_packet_size[16] = kMaxPacket;
    endpoints.type[1] = endpoints.type[17] = usb_redir_type_interrupt;
    endpoints.interval[1] = endpoints.interval[17] = 1;
    endpoints.max_packet_size[1] = endpoints.max_packet_size[17] = kMaxPacket;
    usbredirparser_send_ep_info(parser, &endpoints);
    usb_redir_device_connect_header device{};
    device.speed = usb_redir_speed_full;
    device.vendor_id = kVendor;
    device.product_id = kProduct;
    device.device_version_bcd = 0x0100;
    usbredirparser_send_device_connect(parser, &device);
}

void onHello(void *, usb_redir_hello_header *hello)
{
    stamp("HELLO", std::string("peer=") + hello->version);
    if (adapter.plugged)
        announce();
}

void onControl(void *, std::uint64_t id, usb_redir_control_packet_header *header, std::uint8_t *data, int length)
{
    std::vector<std::uint8_t> reply;
    header->status = usb_redir_success;
    if (header->requesttype & kDirectionIn) {
        const auto type = static_cast<std::uint8_t>(header->value >> 8);
        const auto index = static_cast<std::uint8_t>(header->value & 0xff);
        if (header->request == kGetDescriptor && type == 1)
            reply.assign(kDeviceDescriptor.begin(), kDeviceDescriptor.end());
        else if (header->request == kGetDescriptor && type == 2)
            reply.assign(kConfigDescriptor.begin(), kConfigDescriptor.end());
        else if (header->request == kGetDescriptor && type == 0x22)
            reply.assign(kReportDescriptor.begin(), kReportDescriptor.end());
        else if (header->request == kGetDescriptor && type == 3)
            reply = stringDescriptor(index);
        else if (header->requesttype == kClassInterfaceIn && header->request == kHidGetReport)
            reply = getReport(index);
        else if (header->request == kGetStatus)
            reply = {0, 0};
        if (reply.empty())
            header->status = usb_redir_stall;
        if (reply.size() > header->length)
            reply.resize(header->length);
        header->length = static_cast<std::uint16_t>(reply.size());
    } else if (header->requesttype == kClassInterfaceOut && header->request == kHidSetReport) {
        if (!setReport(data, length))
            header->status = usb_redir_stall;
    } // Other requests out (SET_IDLE, …) are taken as done.
    usbredirparser_send_control_packet(parser, id, header, reply.empty() ? nullptr : reply.data(),
        static_cast<int>(reply.size()));
    if (data)
        usbredirparser_free_packet_data(parser, data);
}

void onSetConfiguration(void *, std::uint64_t id, usb_redir_set_configuration_header *header)
{
    adapter.configuration = header->configuration;
    usb_redir_configuration_status_header status{usb_redir_success, header->configuration};
    usbredirparser_send_configuration_status(parser, id, &status);
}
void onGetConfiguration(void *, std::uint64_t id)
{
    usb_redir_configuration_status_header status{usb_redir_success, adapter.configuration};
    usbredirparser_send_configuration_status(parser, id, &status);
}
void onSetAltSetting(void *, std::uint64_t id, usb_redir_set_alt_setting_header *header)
{
    usb_redir_alt_setting_status_header status{usb_redir_success, header->interface, 0};
    usbredirparser_send_alt_setting_status(parser, id, &status);
}
void onGetAltSetting(void *, std::uint64_t id, usb_redir_get_alt_setting_header *header)
{
    usb_redir_alt_setting_status_header status{usb_redir_success, header->interface, 0};
    usbredirparser_send_alt_setting_status(parser, id, &status);
}
void onStartInterrupt(void *, std::uint64_t id, usb_redir_start_interrupt_receiving_header *header)
{
    adapter.receiving = true;
    usb_redir_interrupt_receiving_status_header status{usb_redir_success, header->endpoint};
    usbredirparser_send_interrupt_receiving_status(parser, id, &status);
}
void onStopInterrupt(void *, std::uint64_t id, usb_redir_stop_interrupt_receiving_header *header)
{
    adapter.receiving = false;
    usb_redir_interrupt_receiving_status_header status{usb_redir_success, header->endpoint};
    usbredirparser_send_interrupt_receiving_status(parser, id, &status);
}
// SMBus transfers: nothing is on the bus; each is taken and nothing comes back.
void onInterrupt(void *, std::uint64_t id, usb_redir_interrupt_packet_header *header, std::uint8_t *data, int length)
{
    if (header->endpoint == kInterruptOut) {
        usb_redir_interrupt_packet_header done{kInterruptOut, usb_redir_success, static_cast<std::uint16_t>(length)};
        usbredirparser_send_interrupt_packet(parser, id, &done, nullptr, 0);
    }
    if (data)
        usbredirparser_free_packet_data(parser, data);
}
void onReset(void *) {}
void onCancel(void *, std::uint64_t) {}
void onLog(void *, int level, const char *message)
{
    if (level <= usbredirparser_warning)
        std::fprintf(stderr, "gpio_kernel_adapter: usbredir: %s\n", message);
}

int readPeer(void *, std::uint8_t *data, int count)
{
    const ssize_t got = read(peer, data, static_cast<std::size_t>(count));
    if (got == 0)
        return -1; // QEMU went away
    if (got < 0)
        return errno == EAGAIN ? 0 : -1;
    return static_cast<int>(got);
}
int writePeer(void *, std::uint8_t *data, int count)
{
    const ssize_t put = write(peer, data, static_cast<std::size_t>(count));
    if (put < 0)
        return errno == EAGAIN ? 0 : -1;
    return static_cast<int>(put);
}

// Pulling the plug, as usbredirect does when a redirected device leaves its host:
// QEMU detaches the device from the guest's xHCI.  The lines lose their drive.
void unplug()
{
    if (!adapter.plugged)
        return;
    usbredirparser_send_device_disconnect(parser);
    const auto driven = adapter.driven;
    adapter = Adapter{};
    adapter.plugged = false;
    adapter.driven = driven;
    stamp("UNPLUG");
    noteLines();
}
// Back in, as fresh from power-up: QEMU attaches it again and the guest enumerates it.
void plug()
{
    if (adapter.plugged)
        return;
    adapter = Adapter{};
    stamp("PLUG");
    announce();
}

// Acts on every request file in DIR, then removes it.
void serveControl(const std::string &dir)
{
    DIR *folder = opendir(dir.c_str());
    if (!folder)
        return;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(folder))
        names.emplace_back(entry->d_name);
    closedir(folder);
    for (const auto &name : names) {
        if (name == "unplug")
            unplug();
        else if (name == "plug")
            plug();
        else if (name.rfind("mark.", 0) == 0)
            stamp("MARK", "name=" + name.substr(5));
        else
            continue;
        unlink((dir + "/" + name).c_str());
    }
}

int fail(const char *step, const char *what)
{
    std::fprintf(stderr, "gpio_kernel_adapter: %s %s: %s\n", step, what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gpio_kernel_adapter SOCKET RECORD CONTROL_DIR\n");
        return 2;
    }
    const char *socketPath = argv[1];
    const std::string control = argv[3];
    record = std::fopen(argv[2], "w");
    if (!record)
        return fail("open", argv[2]);
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction stop{};
    stop.sa_handler = [](int) { stopping = 1; };
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof address.sun_path) {
        std::fprintf(stderr, "gpio_kernel_adapter: socket path too long: %s\n", socketPath);
        return 2;
    }
    std::strcpy(address.sun_path, socketPath);
    unlink(socketPath);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0)
        return fail("listen on", socketPath);
    peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); // blocks: the listener is not
    if (peer < 0)
        return fail("accept on", socketPath);

    parser = usbredirparser_create();
    parser->log_func = onLog;
    parser->read_func = readPeer;
    parser->write_func = writePeer;
    parser->hello_func = onHello;
    parser->reset_func = onReset;
    parser->control_packet_func = onControl;
    parser->set_configuration_func = onSetConfiguration;
    parser->get_configuration_func = onGetConfiguration;
    parser->set_alt_setting_func = onSetAltSetting;
    parser->get_alt_setting_func = onGetAltSetting;
    parser->start_interrupt_receiving_func = onStartInterrupt;
    parser->stop_interrupt_receiving_func = onStopInterrupt;
    parser->interrupt_packet_func = onInterrupt;
    parser->cancel_data_packet_func = onCancel;
    std::uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    // QEMU's xHCI refuses a peer without these.
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
    usbredirparser_init(parser, "gpio_kernel_adapter", caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);

    // Until QEMU goes away or we are told to stop.
    bool connected = true;
    while (connected && !stopping) {
        while (connected && usbredirparser_has_data_to_write(parser))
            connected = usbredirparser_do_write(parser) >= 0;
        pollfd wait{peer, POLLIN, 0};
        if (poll(&wait, 1, kControlPollMs) < 0 && errno != EINTR)
            break;
        if ((wait.revents & (POLLIN | POLLHUP)) && usbredirparser_do_read(parser) < 0)
            break;
        serveControl(control);
    }
    stamp("END");
    usbredirparser_destroy(parser);
    std::fclose(record);
    return 0;
}
