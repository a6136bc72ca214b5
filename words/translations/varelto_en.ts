<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>PortCaption</name>
    <message>
        <source>port error</source>
        <extracomment>Caption word: a write to the port failed after it was bound. Keep it short.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>driving</source>
        <extracomment>Caption word: the port is driven, the motor follows the indicators. Keep it short.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>simulated</source>
        <extracomment>Caption word: no port could be driven, nothing reaches the motor. Keep it short.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, wiring %1</source>
        <extracomment>Put after the port&apos;s line when the motor is wired otherwise than the default; %1 is the wiring&apos;s name as --wiring takes it (unipolar-half).</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortNotice</name>
    <message>
        <source>Writing to the port failed: the motor may not follow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The motor is not driven: the port is simulated</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortStatus</name>
    <message>
        <source>get exclusive use of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>claim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>parport%1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>start with varelto --port %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or varelto --port %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the printer driver lp; free it with sudo modprobe -r lp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program (a second copy of this panel?); close it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another driver or program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another driver (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: no parallel-port support loaded; load it with sudo modprobe -a parport_pc ppdev</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: the port at %1 has no %2; load ppdev with sudo modprobe ppdev</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: there is no %1; load ppdev with sudo modprobe ppdev</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: no parallel port at %1; found %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: %1 is not a parallel-port device (ppdev); nothing was written to it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: no parallel port found (a USB printer adapter has no data register to drive)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: permission denied on %1; join group lp (sudo adduser $USER lp), then log in again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: %1 is held by %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: cannot %1 %2: %3</source>
        <extracomment>%1 is what was being done: open, claim, list ...; %2 the device, %3 the system&apos;s error.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing to %1 failed: %2; the indicators go on, the motor may not</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refused a write to port %1: the ring drives %2 only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (kernel lockdown forbids direct port access, even to root)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (direct access to %2 failed: %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Driving %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Driving I/O port %1 directly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>look at</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: give an I/O address (0x378, 888) or a device (/dev/parport0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: write a hexadecimal address with 0x (0x378)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: an I/O address lies between 0x1 and 0xffff</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: no such device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: %2 is not a parallel-port device (ppdev, /dev/parportN)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: it is not a parallel-port device (ppdev, /dev/parportN)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>request the lines of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: it is not a GPIO chip (/dev/gpiochipN)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 [%2] with %3 lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: permission denied on %1; give your user the GPIO chips (group gpio, see man varelto), then log in again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: lines of %1 are in use by %2; close it or choose other lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: no GPIO chip %1; plug the adapter in (varelto --list-ports shows the chips there are)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: %1 is not a GPIO chip; nothing was written to it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: %1 has no line %2 (it has %3 lines, 0 to %4); varelto --list-ports shows them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (no direct access to %2: nothing says a parallel port is there)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: give %2 GPIO lines as CHIP:%3 (gpiochip0:%4 or cp2112_gpio:%5)</source>
        <extracomment>%2 is how many lines, %3 their places (L0,L1,L2), %4 and %5 examples of as many.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: line %2 of %3 is named twice (%4 and %5)</source>
        <extracomment>%2 is a line&apos;s offset, %3 the chip, %4 and %5 the two ways the line was given.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: the %2 lines must differ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; GPIO chips found: %2: start with varelto --port %3:%4 giving the %5 lines the motor is wired to</source>
        <extracomment>%3 is a chip&apos;s label, %4 the places of its lines (L0,L1,L2), %5 how many lines.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated port: line %1 of %2 is named twice (%3 and %4); name each line once</source>
        <extracomment>%1 is a line&apos;s offset, %2 the chip, %3 and %4 the two ways the line was given.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refused to write %1 to the data register: only %2 may go to the motor</source>
        <extracomment>%2 lists the bytes the motor may get: &quot;1, 2 or 4&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one</source>
        <extracomment>How many lines, as in &quot;give three GPIO lines&quot;; a word for lines (feminine in Spanish).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>two</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>three</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>four</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>five</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>six</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>seven</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>eight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port %1: give %2 GPIO lines as CHIP:%3 for %4 (gpiochip0:%5 or cp2112_gpio:%6)</source>
        <extracomment>%2 is how many lines, %3 their places (L0,L1,L2,L3), %4 the wiring&apos;s name (unipolar-half), %5 and %6 examples of as many lines.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>command_line</name>
    <message>
        <source>%1; see varelto --help</source>
        <extracomment>One line on standard error: %1 is what is wrong with the command line.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing value after &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes no value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--%1 given more than once</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --on-exit: use hold or release</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parallel ports:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  none (sudo modprobe -a parport_pc ppdev loads their drivers)
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  parport%1 at %2, /dev/parport%1: %3
</source>
        <extracomment>One parallel port: its name, address, device and who holds it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>free</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>held by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPIO chips:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  none
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  %1 [%2], %3 lines, %4: %5
</source>
        <extracomment>One GPIO chip: its name, label, number of lines, device and the lines in use.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no line in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in use: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  %1 more you may not open (see man varelto: group gpio)
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: varelto [--port PORT] [--wiring NAME] [--on-exit hold|release]
       varelto --list-ports
Control panel for a three-phase stepping device on a PC parallel port.

Options:
  -h, --help              Show this help and exit.
  -v, --version           Show the version and exit.
  --list-ports            Show the parallel ports and GPIO chips there are, and exit.
  --port PORT             What drives the motor: a parallel port&apos;s data register,
                          by I/O address (0x378 unless given) or ppdev device; or
                          %1 GPIO lines, CHIP:%2, for bytes %3.
                            varelto --port 0x278          the second port
                            varelto --port 0xd010         a port on a PCI or PCIe card
                            varelto --port /dev/parport1  a port by its device
                            varelto --port gpiochip0:%4
                                       a Raspberry Pi&apos;s GPIO%5 (pins %6)
                            varelto --port cp2112_gpio:%7
                                       a USB GPIO adapter by its chip&apos;s label
  --wiring NAME           How the motor takes the lines (line i: data bit i, or
                          the i-th GPIO line given); the states a step walks:
                            three          3 lines: 1, 2, 4; the default
                            three-half     3 lines: 1, 3, 2, 6, 4, 5
                            unipolar-wave  4 lines: 1, 2, 4, 8 (ULN2003 IN1-IN4)
                            unipolar-full  4 lines: 3, 6, 12, 9
                            unipolar-half  4 lines: 1, 3, 2, 6, 4, 12, 8, 9 (28BYJ-48)
                            bipolar-wave   4 lines: 1, 4, 2, 8 (L298N IN1-IN4 =
                                           A+, A-, B+, B-)
                            bipolar-full   4 lines: 5, 6, 10, 9
                            bipolar-half   4 lines: 1, 5, 4, 6, 2, 10, 8, 9
                            varelto --wiring unipolar-half --port gpiochip0:17,27,22,23
  --on-exit hold|release  What the port keeps when the panel ends:
                            hold     the last byte: the lit windings stay energised
                                     (holding torque, warm windings); the default
                            release  0: every winding off
                            varelto --on-exit release

The kernel&apos;s ports and their addresses: cat /proc/sys/dev/parport/parport*/base-addr
Qt&apos;s own options (-platform, -display, -style ...) are taken as well.
</source>
        <extracomment>The whole of varelto --help. Options, values and commands stay as they are; keep the columns lined up. %1 is how many GPIO lines (&quot;three&quot;), %2 their places (L0,L1,L2), %3 the bytes they take (&quot;1, 2 and 4&quot;); %4 and %5 examples of as many lines of a Raspberry Pi (&quot;17,27,22&quot; and &quot;17, 27 and 22&quot;), %6 their pins (&quot;11, 13, 15&quot;), %7 lines of a USB adapter (&quot;0,1,2&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --wiring: use %2</source>
        <extracomment>%2 lists the wirings&apos; names: &quot;three, three-half, ... or bipolar-half&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid port &apos;%1&apos;: %2 GPIO lines need --wiring %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>display_check</name>
    <message>
        <source>DISPLAY is not set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot open the X display %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qt&apos;s Wayland platform is not installed (package qt6-wayland)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no Wayland compositor at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the panel needs a desktop session (X11 or Wayland)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qt has no platform named %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the %1 platform draws on a console&apos;s graphics device: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the X server of %1 has no such screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmVarelto</name>
    <message>
        <source>Phase %1</source>
        <extracomment>Accessible name of one of the indicators, numbered from 1 at the left.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slower</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lit (red)</source>
        <extracomment>Accessible description of a lit indicator.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lit (yellow)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lit (green)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>off</source>
        <extracomment>Accessible description of an unlit indicator.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lit (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lit (blue)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>a panel for %1 is already running on this machine; brought it to the front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, steps on the window&apos;s thread: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the process limit leaves no thread to spare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, the session bus did not answer: no notification, no screen reader</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>process_start</name>
    <message>
        <source>not a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>outside %1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ignoring %1: %2; the panel starts at scale 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot start: the process limit (ulimit -u) leaves room for %1 of the %2 threads the display needs (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot start: the descriptor limit (ulimit -n) is %1; the panel needs %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot start: the address-space limit (ulimit -v) is %1 MiB; the panel needs %2 MiB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>realtime</name>
    <message>
        <source>RLIMIT_RTPRIO is %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, real-time priority %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, normal priority: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no system bus for RealtimeKit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RealtimeKit grants no real-time priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no RealtimeKit on the system bus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no stepping thread</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system bus did not answer, so RealtimeKit was not asked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, normal priority: %1, asking RealtimeKit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
