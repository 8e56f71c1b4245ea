def bench_displays(bench):
    figures = bench.program("display_load")
    bench.row("GUI and displays, standing still", figures["idle"], "times real time", at_least=200)
    bench.row("  with both displays animated", figures["animated"], "times real time", at_least=50)
    bench.row("  frames on the LED matrix", figures["fps"], "a second", at_least=55)
