// The `usb` backend: the FTDI chip through libftdi1 (and its libusb handle for reading). libftdi has no
// receive-queue count, so the bytes are read from the chip into our own buffer (BufferedLink). An
// unplugged chip makes libusb fail, and every later call reports an I/O error.
#include <libftdi1/ftdi.h>
#include <libusb.h>

#include <array>
#include <thread>

#include "src/Backends.h"
#include "src/BufferedLink.h"
#include "src/FtdiChip.h"

namespace kestal::d2xx {

namespace {

constexpr int UsbTransferTimeoutMs = 50;  // a read returns at the chip's next status packet anyway
constexpr int StatusBytes = 2;            // modem and line status, first in every packet from the chip

struct FtdiFree {
    void operator()(ftdi_context* c) const { ftdi_free(c); }
};
using Context = std::unique_ptr<ftdi_context, FtdiFree>;

class UsbLink final : public BufferedLink {
  public:
    explicit UsbLink(Context context) : ftdi_(std::move(context)) {}
    ~UsbLink() override { ftdi_usb_close(ftdi_.get()); }

  private:
    // One bulk transfer, read here rather than through ftdi_read_data: that call fails the whole read,
    // and drops the bytes it had already copied, when a later transfer of its loop times out. Here a
    // timeout only means the chip sent nothing in time; what did arrive is kept.
    bool Fill(ByteQueue& queue) override {
        std::array<unsigned char, 4096> chunk{};
        const int packet = ftdi_->max_packet_size;
        if (packet <= StatusBytes) return false;
        const int packets =
            static_cast<int>(std::min(chunk.size() / packet, queue.room() / (packet - StatusBytes)));
        if (packets == 0) return true;
        int got = 0;
        const int rc = libusb_bulk_transfer(ftdi_->usb_dev, static_cast<unsigned char>(ftdi_->out_ep),
                                            chunk.data(), packets * packet, &got, UsbTransferTimeoutMs);
        if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) return false;
        // Every packet from the chip starts with its two status bytes.
        for (int at = 0; at < got; at += packet) {
            const int end = std::min(got, at + packet);
            if (end - at > StatusBytes)
                queue.Push(chunk.data() + at + StatusBytes, static_cast<std::size_t>(end - at - StatusBytes));
        }
        return true;
    }

    // ftdi_read_data itself waits for the chip's next packet; only a short pause is left to make.
    void Wait(std::chrono::milliseconds limit) override {
        std::this_thread::sleep_for(std::min(limit, WaitStep));
    }

    bool Send(const std::uint8_t* data, std::size_t count, std::size_t& sent) override {
        const int n = ftdi_write_data(ftdi_.get(), data, static_cast<int>(count));
        sent = n > 0 ? static_cast<std::size_t>(n) : 0;
        return n >= 0;
    }

    bool DropTransmit() override { return ftdi_tcoflush(ftdi_.get()) == 0; }

    Context ftdi_;
};

bool Matches(ftdi_context* ftdi, libusb_device* dev, const DeviceQuery& query, int& index) {
    std::array<char, 128> manufacturer{}, description{}, serial{};
    if (ftdi_usb_get_strings(ftdi, dev, manufacturer.data(), manufacturer.size(), description.data(),
                             description.size(), serial.data(), serial.size()) < 0)
        return query.by == DeviceQuery::By::Index && index++ == query.index;
    switch (query.by) {
        case DeviceQuery::By::Description:
            return query.text == description.data();
        case DeviceQuery::By::Serial:
            return query.text == serial.data();
        case DeviceQuery::By::Index:
            return index++ == query.index;
    }
    return false;
}

// Where the chip is plugged in, named as sysfs names its USB device.
std::string BusPath(libusb_device* dev) {
    std::array<std::uint8_t, 8> ports{};
    const int depth = libusb_get_port_numbers(dev, ports.data(), static_cast<int>(ports.size()));
    std::string path = std::to_string(libusb_get_bus_number(dev));
    for (int i = 0; i < depth; ++i) path += (i ? "." : "-") + std::to_string(ports[i]);
    return path;
}

}  // namespace

std::vector<FtdiChip> ListUsbChips() {
    std::vector<FtdiChip> chips;
    Context ftdi(ftdi_new());
    if (!ftdi) return chips;
    ftdi_device_list* devices = nullptr;
    if (ftdi_usb_find_all(ftdi.get(), &devices, 0, 0) > 0) {
        for (ftdi_device_list* d = devices; d; d = d->next) {
            std::array<char, 128> manufacturer{}, description{}, serial{};
            // Without the right to open the device its strings stay empty; sysfs has them.
            if (ftdi_usb_get_strings(ftdi.get(), d->dev, manufacturer.data(), manufacturer.size(),
                                     description.data(), description.size(), serial.data(),
                                     serial.size()) < 0)
                description[0] = serial[0] = '\0';
            chips.push_back({description.data(), serial.data(), BusPath(d->dev), ""});
        }
    }
    ftdi_list_free(&devices);
    return chips;
}

FT_STATUS OpenUsbLink(const std::string&, const DeviceQuery& query, std::unique_ptr<Link>& link) {
    Context ftdi(ftdi_new());
    if (!ftdi) return FT_INSUFFICIENT_RESOURCES;
    ftdi_device_list* devices = nullptr;
    // Vendor and product 0 list FTDI's usual chips.
    if (ftdi_usb_find_all(ftdi.get(), &devices, 0, 0) <= 0) {
        ftdi_list_free(&devices);
        return FT_DEVICE_NOT_FOUND;
    }
    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    int index = 0;
    for (ftdi_device_list* d = devices; d; d = d->next) {
        if (!Matches(ftdi.get(), d->dev, query, index)) continue;
        if (ftdi_usb_open_dev(ftdi.get(), d->dev) != 0) {
            status = FT_DEVICE_NOT_OPENED;  // in use, or no permission: see the udev rule
            continue;
        }
        ftdi_set_baudrate(ftdi.get(), LineBaud);
        ftdi_set_line_property(ftdi.get(), BITS_8, STOP_BIT_1, NONE);
        ftdi->usb_read_timeout = UsbTransferTimeoutMs;
        ftdi->usb_write_timeout = static_cast<int>(WriteLimit.count());
        status = FT_OK;
        break;
    }
    ftdi_list_free(&devices);
    if (status == FT_OK) link = std::make_unique<UsbLink>(std::move(ftdi));
    return status;
}

}  // namespace kestal::d2xx
