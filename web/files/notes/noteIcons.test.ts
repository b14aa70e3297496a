import { describe, expect, it } from 'vitest';
import { NOTE_ICON_CHOICES, noteIconMarkdown } from './noteIcons';

describe('note icons', () => {
  it('writes the icon link with the encoded colour and size', () => {
    expect(noteIconMarkdown('Megaphone', '#fb923c', 20)).toBe('![Megaphone](lucide://Megaphone?color=%23fb923c&size=20)');
  });

  it('lists the groups in order with their labels', () => {
    expect(NOTE_ICON_CHOICES[0]).toEqual({ group: 'Marketing', name: 'Megaphone', label: 'Megaphone' });
    expect(NOTE_ICON_CHOICES.find((c) => c.name === 'Cpu')).toEqual({ group: 'Coding', name: 'Cpu', label: 'CPU' });
    expect(NOTE_ICON_CHOICES.map((c) => c.group).filter((g, i, all) => all.indexOf(g) === i)).toEqual([
      'Marketing',
      'Branding',
      'Sales',
      'Business',
      'Coding',
      'Writing',
    ]);
  });
});
