<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>PortCaption</name>
    <message>
        <source>port error</source>
        <extracomment>Caption word: a write to the port failed after it was bound. Keep it short.</extracomment>
        <translation>error</translation>
    </message>
    <message>
        <source>driving</source>
        <extracomment>Caption word: the port is driven, the motor follows the indicators. Keep it short.</extracomment>
        <translation>conectado</translation>
    </message>
    <message>
        <source>simulated</source>
        <extracomment>Caption word: no port could be driven, nothing reaches the motor. Keep it short.</extracomment>
        <translation>simulado</translation>
    </message>
    <message>
        <source>, wiring %1</source>
        <extracomment>Put after the port&apos;s line when the motor is wired otherwise than the default; %1 is the wiring&apos;s name as --wiring takes it (unipolar-half).</extracomment>
        <translation>, cableado %1</translation>
    </message>
</context>
<context>
    <name>PortNotice</name>
    <message>
        <source>Writing to the port failed: the motor may not follow</source>
        <translation>Falló la escritura en el puerto: puede que el motor no siga</translation>
    </message>
    <message>
        <source>The motor is not driven: the port is simulated</source>
        <translation>El motor no se mueve: el puerto está simulado</translation>
    </message>
</context>
<context>
    <name>PortStatus</name>
    <message>
        <source>get exclusive use of</source>
        <translation>obtener el uso exclusivo de</translation>
    </message>
    <message>
        <source>claim</source>
        <translation>reservar</translation>
    </message>
    <message>
        <source>parport%1 at %2</source>
        <translation>parport%1 en %2</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>start with varelto --port %1</source>
        <translation>arranque con varelto --port %1</translation>
    </message>
    <message>
        <source>%1 or varelto --port %2</source>
        <translation>%1 o varelto --port %2</translation>
    </message>
    <message>
        <source>the printer driver lp; free it with sudo modprobe -r lp</source>
        <translation>el controlador de impresora lp; libérelo con sudo modprobe -r lp</translation>
    </message>
    <message>
        <source>another program (a second copy of this panel?); close it</source>
        <translation>otro programa (¿una segunda copia de este panel?); ciérrelo</translation>
    </message>
    <message>
        <source>another driver or program</source>
        <translation>otro controlador o programa</translation>
    </message>
    <message>
        <source>another driver (%1)</source>
        <translation>otro controlador (%1)</translation>
    </message>
    <message>
        <source>Simulated port: no parallel-port support loaded; load it with sudo modprobe -a parport_pc ppdev</source>
        <translation>Puerto simulado: no hay soporte de puerto paralelo cargado; cárguelo con sudo modprobe -a parport_pc ppdev</translation>
    </message>
    <message>
        <source>Simulated port: the port at %1 has no %2; load ppdev with sudo modprobe ppdev</source>
        <translation>Puerto simulado: el puerto en %1 no tiene %2; cargue ppdev con sudo modprobe ppdev</translation>
    </message>
    <message>
        <source>Simulated port: there is no %1; load ppdev with sudo modprobe ppdev</source>
        <translation>Puerto simulado: no existe %1; cargue ppdev con sudo modprobe ppdev</translation>
    </message>
    <message>
        <source>Simulated port: no parallel port at %1; found %2: %3</source>
        <translation>Puerto simulado: no hay puerto paralelo en %1; se encontró %2: %3</translation>
    </message>
    <message>
        <source>Simulated port: %1 is not a parallel-port device (ppdev); nothing was written to it</source>
        <translation>Puerto simulado: %1 no es un dispositivo de puerto paralelo (ppdev); no se escribió nada en él</translation>
    </message>
    <message>
        <source>Simulated port: no parallel port found (a USB printer adapter has no data register to drive)</source>
        <translation>Puerto simulado: no se encontró ningún puerto paralelo (un adaptador USB de impresora no tiene registro de datos que mover)</translation>
    </message>
    <message>
        <source>Simulated port: permission denied on %1; join group lp (sudo adduser $USER lp), then log in again</source>
        <translation>Puerto simulado: permiso denegado en %1; únase al grupo lp (sudo adduser $USER lp) y vuelva a iniciar sesión</translation>
    </message>
    <message>
        <source>Simulated port: %1 is held by %2</source>
        <translation>Puerto simulado: %1 está ocupado por %2</translation>
    </message>
    <message>
        <source>Simulated port: cannot %1 %2: %3</source>
        <extracomment>%1 is what was being done: open, claim, list ...; %2 the device, %3 the system&apos;s error.</extracomment>
        <translation>Puerto simulado: no se puede %1 %2: %3</translation>
    </message>
    <message>
        <source>Writing to %1 failed: %2; the indicators go on, the motor may not</source>
        <translation>Falló la escritura en %1: %2; los indicadores siguen, puede que el motor no</translation>
    </message>
    <message>
        <source>Refused a write to port %1: the ring drives %2 only</source>
        <translation>Rechazada una escritura en el puerto %1: el anillo solo mueve %2</translation>
    </message>
    <message>
        <source>%1 (kernel lockdown forbids direct port access, even to root)</source>
        <translation>%1 (el bloqueo del núcleo prohíbe el acceso directo a puertos, incluso a root)</translation>
    </message>
    <message>
        <source>%1 (direct access to %2 failed: %3)</source>
        <translation>%1 (falló el acceso directo a %2: %3)</translation>
    </message>
    <message>
        <source>open</source>
        <translation>abrir</translation>
    </message>
    <message>
        <source>Driving %1</source>
        <translation>Conectado a %1</translation>
    </message>
    <message>
        <source>Driving I/O port %1 directly</source>
        <translation>Conectado directamente al puerto de E/S %1</translation>
    </message>
    <message>
        <source>list</source>
        <translation>listar</translation>
    </message>
    <message>
        <source>look at</source>
        <translation>examinar</translation>
    </message>
    <message>
        <source>invalid port %1: give an I/O address (0x378, 888) or a device (/dev/parport0)</source>
        <translation>puerto no válido %1: indique una dirección de E/S (0x378, 888) o un dispositivo (/dev/parport0)</translation>
    </message>
    <message>
        <source>invalid port %1: write a hexadecimal address with 0x (0x378)</source>
        <translation>puerto no válido %1: escriba una dirección hexadecimal con 0x (0x378)</translation>
    </message>
    <message>
        <source>invalid port %1: an I/O address lies between 0x1 and 0xffff</source>
        <translation>puerto no válido %1: una dirección de E/S está entre 0x1 y 0xffff</translation>
    </message>
    <message>
        <source>invalid port %1: no such device</source>
        <translation>puerto no válido %1: no existe ese dispositivo</translation>
    </message>
    <message>
        <source>invalid port %1: %2</source>
        <translation>puerto no válido %1: %2</translation>
    </message>
    <message>
        <source>invalid port %1: %2 is not a parallel-port device (ppdev, /dev/parportN)</source>
        <translation>puerto no válido %1: %2 no es un dispositivo de puerto paralelo (ppdev, /dev/parportN)</translation>
    </message>
    <message>
        <source>invalid port %1: it is not a parallel-port device (ppdev, /dev/parportN)</source>
        <translation>puerto no válido %1: no es un dispositivo de puerto paralelo (ppdev, /dev/parportN)</translation>
    </message>
    <message>
        <source>read</source>
        <translation>leer</translation>
    </message>
    <message>
        <source>request the lines of</source>
        <translation>solicitar las líneas de</translation>
    </message>
    <message>
        <source>invalid port %1: it is not a GPIO chip (/dev/gpiochipN)</source>
        <translation>puerto no válido %1: no es un chip GPIO (/dev/gpiochipN)</translation>
    </message>
    <message>
        <source>%1 [%2] with %3 lines</source>
        <translation>%1 [%2] con %3 líneas</translation>
    </message>
    <message>
        <source>Simulated port: permission denied on %1; give your user the GPIO chips (group gpio, see man varelto), then log in again</source>
        <translation>Puerto simulado: permiso denegado en %1; dé a su usuario los chips GPIO (grupo gpio, vea man varelto) y vuelva a iniciar sesión</translation>
    </message>
    <message>
        <source>Simulated port: lines of %1 are in use by %2; close it or choose other lines</source>
        <translation>Puerto simulado: las líneas de %1 están en uso por %2; ciérrelo o elija otras líneas</translation>
    </message>
    <message>
        <source>Simulated port: no GPIO chip %1; plug the adapter in (varelto --list-ports shows the chips there are)</source>
        <translation>Puerto simulado: no hay chip GPIO %1; conecte el adaptador (varelto --list-ports muestra los chips que hay)</translation>
    </message>
    <message>
        <source>Simulated port: %1 is not a GPIO chip; nothing was written to it</source>
        <translation>Puerto simulado: %1 no es un chip GPIO; no se escribió nada en él</translation>
    </message>
    <message>
        <source>Simulated port: %1 has no line %2 (it has %3 lines, 0 to %4); varelto --list-ports shows them</source>
        <translation>Puerto simulado: %1 no tiene la línea %2 (tiene %3 líneas, de 0 a %4); varelto --list-ports las muestra</translation>
    </message>
    <message>
        <source>%1 (no direct access to %2: nothing says a parallel port is there)</source>
        <translation>%1 (sin acceso directo a %2: nada indica que haya un puerto paralelo ahí)</translation>
    </message>
    <message>
        <source>invalid port %1: give %2 GPIO lines as CHIP:%3 (gpiochip0:%4 or cp2112_gpio:%5)</source>
        <extracomment>%2 is how many lines, %3 their places (L0,L1,L2), %4 and %5 examples of as many.</extracomment>
        <translation>puerto no válido %1: indique %2 líneas GPIO como CHIP:%3 (gpiochip0:%4 o cp2112_gpio:%5)</translation>
    </message>
    <message>
        <source>invalid port %1: line %2 of %3 is named twice (%4 and %5)</source>
        <extracomment>%2 is a line&apos;s offset, %3 the chip, %4 and %5 the two ways the line was given.</extracomment>
        <translation>puerto no válido %1: la línea %2 de %3 está nombrada dos veces (%4 y %5)</translation>
    </message>
    <message>
        <source>invalid port %1: the %2 lines must differ</source>
        <translation>puerto no válido %1: las %2 líneas deben ser distintas</translation>
    </message>
    <message>
        <source>%1; GPIO chips found: %2: start with varelto --port %3:%4 giving the %5 lines the motor is wired to</source>
        <extracomment>%3 is a chip&apos;s label, %4 the places of its lines (L0,L1,L2), %5 how many lines.</extracomment>
        <translation>%1; chips GPIO encontrados: %2: arranque con varelto --port %3:%4 indicando las %5 líneas a las que está conectado el motor</translation>
    </message>
    <message>
        <source>Simulated port: line %1 of %2 is named twice (%3 and %4); name each line once</source>
        <extracomment>%1 is a line&apos;s offset, %2 the chip, %3 and %4 the two ways the line was given.</extracomment>
        <translation>Puerto simulado: la línea %1 de %2 está nombrada dos veces (%3 y %4); nombre cada línea una sola vez</translation>
    </message>
    <message>
        <source>Refused to write %1 to the data register: only %2 may go to the motor</source>
        <extracomment>%2 lists the bytes the motor may get: &quot;1, 2 or 4&quot;.</extracomment>
        <translation>Rechazado escribir %1 en el registro de datos: al motor solo pueden ir %2</translation>
    </message>
    <message>
        <source>one</source>
        <extracomment>How many lines, as in &quot;give three GPIO lines&quot;; a word for lines (feminine in Spanish).</extracomment>
        <translation>una</translation>
    </message>
    <message>
        <source>two</source>
        <translation>dos</translation>
    </message>
    <message>
        <source>three</source>
        <translation>tres</translation>
    </message>
    <message>
        <source>four</source>
        <translation>cuatro</translation>
    </message>
    <message>
        <source>five</source>
        <translation>cinco</translation>
    </message>
    <message>
        <source>six</source>
        <translation>seis</translation>
    </message>
    <message>
        <source>seven</source>
        <translation>siete</translation>
    </message>
    <message>
        <source>eight</source>
        <translation>ocho</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 o %2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 y %2</translation>
    </message>
    <message>
        <source>invalid port %1: give %2 GPIO lines as CHIP:%3 for %4 (gpiochip0:%5 or cp2112_gpio:%6)</source>
        <extracomment>%2 is how many lines, %3 their places (L0,L1,L2,L3), %4 the wiring&apos;s name (unipolar-half), %5 and %6 examples of as many lines.</extracomment>
        <translation>puerto no válido %1: indique %2 líneas GPIO como CHIP:%3 para %4 (gpiochip0:%5 o cp2112_gpio:%6)</translation>
    </message>
</context>
<context>
    <name>command_line</name>
    <message>
        <source>%1; see varelto --help</source>
        <extracomment>One line on standard error: %1 is what is wrong with the command line.</extracomment>
        <translation>%1; véase varelto --help</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opción desconocida &apos;%1&apos;</translation>
    </message>
    <message>
        <source>missing value after &apos;%1&apos;</source>
        <translation>falta un valor tras &apos;%1&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes no value</source>
        <translation>&apos;%1&apos; no lleva valor</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>argumento inesperado &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--%1 given more than once</source>
        <translation>--%1 indicado más de una vez</translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --on-exit: use hold or release</source>
        <translation>valor no válido &apos;%1&apos; para --on-exit: use hold o release</translation>
    </message>
    <message>
        <source>Parallel ports:
</source>
        <translation>Puertos paralelos:
</translation>
    </message>
    <message>
        <source>  none (sudo modprobe -a parport_pc ppdev loads their drivers)
</source>
        <translation>  ninguno (sudo modprobe -a parport_pc ppdev carga sus controladores)
</translation>
    </message>
    <message>
        <source>  parport%1 at %2, /dev/parport%1: %3
</source>
        <extracomment>One parallel port: its name, address, device and who holds it.</extracomment>
        <translation>  parport%1 en %2, /dev/parport%1: %3
</translation>
    </message>
    <message>
        <source>free</source>
        <translation>libre</translation>
    </message>
    <message>
        <source>held by %1</source>
        <translation>ocupado por %1</translation>
    </message>
    <message>
        <source>GPIO chips:
</source>
        <translation>Chips GPIO:
</translation>
    </message>
    <message>
        <source>  none
</source>
        <translation>  ninguno
</translation>
    </message>
    <message>
        <source>  %1 [%2], %3 lines, %4: %5
</source>
        <extracomment>One GPIO chip: its name, label, number of lines, device and the lines in use.</extracomment>
        <translation>  %1 [%2], %3 líneas, %4: %5
</translation>
    </message>
    <message>
        <source>no line in use</source>
        <translation>ninguna línea en uso</translation>
    </message>
    <message>
        <source>in use: %1</source>
        <translation>en uso: %1</translation>
    </message>
    <message>
        <source>  %1 more you may not open (see man varelto: group gpio)
</source>
        <translation>  %1 más que no puede abrir (vea man varelto: grupo gpio)
</translation>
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
        <translation>Uso: varelto [--port PUERTO] [--wiring NOMBRE] [--on-exit hold|release]
     varelto --list-ports
Panel de control de un motor paso a paso trifásico en el puerto paralelo de un PC.

Opciones:
  -h, --help              Muestra esta ayuda y termina.
  -v, --version           Muestra la versión y termina.
  --list-ports            Muestra los puertos paralelos y chips GPIO que hay, y termina.
  --port PUERTO           Lo que mueve el motor: el registro de datos de un puerto
                          paralelo, por dirección de E/S (0x378 si no se indica otra)
                          o dispositivo ppdev; o %1 líneas GPIO, CHIP:%2,
                          para los bytes %3.
                            varelto --port 0x278          el segundo puerto
                            varelto --port 0xd010         un puerto en una tarjeta PCI o PCIe
                            varelto --port /dev/parport1  un puerto por su dispositivo
                            varelto --port gpiochip0:%4
                                       GPIO%5 de una Raspberry Pi (patillas %6)
                            varelto --port cp2112_gpio:%7
                                       un adaptador GPIO USB por la etiqueta de su chip
  --wiring NOMBRE         Cómo toma el motor las líneas (línea i: bit de datos i, o
                          la i-ésima línea GPIO indicada); los estados de cada paso:
                            three          3 líneas: 1, 2, 4; lo que se hace si no se indica
                            three-half     3 líneas: 1, 3, 2, 6, 4, 5
                            unipolar-wave  4 líneas: 1, 2, 4, 8 (ULN2003 IN1-IN4)
                            unipolar-full  4 líneas: 3, 6, 12, 9
                            unipolar-half  4 líneas: 1, 3, 2, 6, 4, 12, 8, 9 (28BYJ-48)
                            bipolar-wave   4 líneas: 1, 4, 2, 8 (L298N IN1-IN4 =
                                           A+, A-, B+, B-)
                            bipolar-full   4 líneas: 5, 6, 10, 9
                            bipolar-half   4 líneas: 1, 5, 4, 6, 2, 10, 8, 9
                            varelto --wiring unipolar-half --port gpiochip0:17,27,22,23
  --on-exit hold|release  Lo que conserva el puerto cuando el panel termina:
                            hold     el último byte: los devanados encendidos siguen
                                     excitados (par de retención, se calientan);
                                     lo que se hace si no se indica
                            release  0: todos los devanados apagados
                            varelto --on-exit release

Los puertos del núcleo y sus direcciones: cat /proc/sys/dev/parport/parport*/base-addr
También se aceptan las opciones propias de Qt (-platform, -display, -style ...).
</translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --wiring: use %2</source>
        <extracomment>%2 lists the wirings&apos; names: &quot;three, three-half, ... or bipolar-half&quot;.</extracomment>
        <translation>valor no válido &apos;%1&apos; para --wiring: use %2</translation>
    </message>
    <message>
        <source>invalid port &apos;%1&apos;: %2 GPIO lines need --wiring %3</source>
        <translation>puerto no válido &apos;%1&apos;: %2 líneas GPIO piden --wiring %3</translation>
    </message>
</context>
<context>
    <name>display_check</name>
    <message>
        <source>DISPLAY is not set</source>
        <translation>DISPLAY no está definida</translation>
    </message>
    <message>
        <source>cannot open the X display %1</source>
        <translation>no se puede abrir la pantalla X %1</translation>
    </message>
    <message>
        <source>Qt&apos;s Wayland platform is not installed (package qt6-wayland)</source>
        <translation>la plataforma Wayland de Qt no está instalada (paquete qt6-wayland)</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found</source>
        <translation>XDG_RUNTIME_DIR no está definida: no se puede encontrar ningún compositor Wayland</translation>
    </message>
    <message>
        <source>no Wayland compositor at %1</source>
        <translation>no hay ningún compositor Wayland en %1</translation>
    </message>
    <message>
        <source>the panel needs a desktop session (X11 or Wayland)</source>
        <translation>el panel necesita una sesión de escritorio (X11 o Wayland)</translation>
    </message>
    <message>
        <source>neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation>no están definidas ni DISPLAY ni WAYLAND_DISPLAY</translation>
    </message>
    <message>
        <source>Qt has no platform named %1</source>
        <translation>Qt no tiene ninguna plataforma llamada %1</translation>
    </message>
    <message>
        <source>the %1 platform draws on a console&apos;s graphics device: %2</source>
        <translation>la plataforma %1 dibuja en el dispositivo gráfico de una consola: %2</translation>
    </message>
    <message>
        <source>the X server of %1 has no such screen</source>
        <translation>el servidor X de %1 no tiene esa pantalla</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>no se puede abrir %1: %2</translation>
    </message>
</context>
<context>
    <name>frmVarelto</name>
    <message>
        <source>Phase %1</source>
        <extracomment>Accessible name of one of the indicators, numbered from 1 at the left.</extracomment>
        <translation>Fase %1</translation>
    </message>
    <message>
        <source>Turn left</source>
        <translation>Girar a la izquierda</translation>
    </message>
    <message>
        <source>Turn right</source>
        <translation>Girar a la derecha</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>Más rápido</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>Más lento</translation>
    </message>
    <message>
        <source>lit (red)</source>
        <extracomment>Accessible description of a lit indicator.</extracomment>
        <translation>encendido (rojo)</translation>
    </message>
    <message>
        <source>lit (yellow)</source>
        <translation>encendido (amarillo)</translation>
    </message>
    <message>
        <source>lit (green)</source>
        <translation>encendido (verde)</translation>
    </message>
    <message>
        <source>off</source>
        <extracomment>Accessible description of an unlit indicator.</extracomment>
        <translation>apagado</translation>
    </message>
    <message>
        <source>lit (%1)</source>
        <translation>encendido (%1)</translation>
    </message>
    <message>
        <source>lit (blue)</source>
        <translation>encendido (azul)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>a panel for %1 is already running on this machine; brought it to the front</source>
        <translation>ya hay un panel para %1 en marcha en esta máquina; se ha traído al frente</translation>
    </message>
    <message>
        <source>, steps on the window&apos;s thread: %1</source>
        <translation>, pasos en el hilo de la ventana: %1</translation>
    </message>
    <message>
        <source>the process limit leaves no thread to spare</source>
        <translation>el límite de procesos no deja ningún hilo libre</translation>
    </message>
    <message>
        <source>, the session bus did not answer: no notification, no screen reader</source>
        <translation>, el bus de sesión no respondió: sin notificación ni lector de pantalla</translation>
    </message>
</context>
<context>
    <name>process_start</name>
    <message>
        <source>not a number</source>
        <translation>no es un número</translation>
    </message>
    <message>
        <source>outside %1 to %2</source>
        <translation>fuera de %1 a %2</translation>
    </message>
    <message>
        <source>ignoring %1: %2; the panel starts at scale 1</source>
        <translation>se ignora %1: %2; el panel arranca a escala 1</translation>
    </message>
    <message>
        <source>cannot start: the process limit (ulimit -u) leaves room for %1 of the %2 threads the display needs (%3)</source>
        <translation>no se puede arrancar: el límite de procesos (ulimit -u) deja sitio para %1 de los %2 hilos que necesita la pantalla (%3)</translation>
    </message>
    <message>
        <source>cannot start: the descriptor limit (ulimit -n) is %1; the panel needs %2</source>
        <translation>no se puede arrancar: el límite de descriptores (ulimit -n) es %1; el panel necesita %2</translation>
    </message>
    <message>
        <source>cannot start: the address-space limit (ulimit -v) is %1 MiB; the panel needs %2 MiB</source>
        <translation>no se puede arrancar: el límite de espacio de direcciones (ulimit -v) es de %1 MiB; el panel necesita %2 MiB</translation>
    </message>
</context>
<context>
    <name>realtime</name>
    <message>
        <source>RLIMIT_RTPRIO is %1</source>
        <translation>RLIMIT_RTPRIO es %1</translation>
    </message>
    <message>
        <source>, real-time priority %1</source>
        <translation>, prioridad de tiempo real %1</translation>
    </message>
    <message>
        <source>, normal priority: %1</source>
        <translation>, prioridad normal: %1</translation>
    </message>
    <message>
        <source>no system bus for RealtimeKit</source>
        <translation>no hay bus del sistema para RealtimeKit</translation>
    </message>
    <message>
        <source>RealtimeKit grants no real-time priority</source>
        <translation>RealtimeKit no concede prioridad de tiempo real</translation>
    </message>
    <message>
        <source>no RealtimeKit on the system bus</source>
        <translation>no hay RealtimeKit en el bus del sistema</translation>
    </message>
    <message>
        <source>no stepping thread</source>
        <translation>no hay hilo de pasos</translation>
    </message>
    <message>
        <source>the system bus did not answer, so RealtimeKit was not asked</source>
        <translation>el bus del sistema no respondió, así que no se preguntó a RealtimeKit</translation>
    </message>
    <message>
        <source>, normal priority: %1, asking RealtimeKit</source>
        <translation>, prioridad normal: %1, preguntando a RealtimeKit</translation>
    </message>
</context>
</TS>
