"""Spectral tools of the sea-state case, from their textbook definitions: a
radix-2 fast Fourier transform, Welch's averaged periodogram with a Hann
window, and the linear dispersion relation."""

import cmath
import math


def fft(values):
    """Discrete Fourier transform X_m = sum_n x_n exp(-2 pi i m n / M) of a
    sequence whose length M is a power of two (iterative Cooley-Tukey)."""
    a = [complex(v) for v in values]
    m = len(a)
    if m & (m - 1):
        raise ValueError("fft: length %d is not a power of two" % m)
    j = 0
    for i in range(1, m):
        bit = m >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= m:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        twiddles = [step ** k for k in range(half)]
        for start in range(0, m, size):
            for k in range(half):
                u = a[start + k]
                v = a[start + k + half] * twiddles[k]
                a[start + k] = u + v
                a[start + k + half] = u - v
        size *= 2
    return a


def welch(x, dt, segment):
    """One-sided power spectral density [unit^2/Hz] of the samples x (step dt)
    by Welch's method: Hann-windowed segments of the given length (a power of
    two), overlapping by half, their periodograms averaged. Returns the
    frequencies [Hz], the densities and the number of segments."""
    window = [0.5 - 0.5 * math.cos(2 * math.pi * n / segment) for n in range(segment)]
    power = sum(w * w for w in window)
    half = segment // 2
    psd = [0.0] * (half + 1)
    count = 0
    for start in range(0, len(x) - segment + 1, half):
        chunk = x[start:start + segment]
        mean = sum(chunk) / segment
        spectrum = fft([(v - mean) * w for v, w in zip(chunk, window)])
        for m in range(half + 1):
            psd[m] += abs(spectrum[m]) ** 2
        count += 1
    scale = dt / (power * count)
    psd = [p * scale * (1.0 if m in (0, half) else 2.0) for m, p in enumerate(psd)]
    return [m / (segment * dt) for m in range(half + 1)], psd, count


def wave_number(omega, depth, g):
    """k of omega^2 = g k tanh(k h), by Newton's method from the deep-water value."""
    k = omega * omega / g
    for _ in range(100):
        t = math.tanh(k * depth)
        f = g * k * t - omega * omega
        df = g * t + g * k * depth * (1.0 - t * t)
        step = f / df
        k -= step
        if abs(step) < 1e-15 * k:
            break
    return k
