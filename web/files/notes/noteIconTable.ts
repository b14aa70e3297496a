// The icons a note can show inline, by their exact names; the editor's icon chooser offers the
// same table.
import {
  Award, BookOpen, Braces, Briefcase, Bug, Building2, Calendar, ChevronDown, ChevronRight, CircleHelp,
  ClipboardList, Clock, Code, Code2, Cpu, Crown, Database, Eye, EyeOff, FileCode, FileSearch, FilePlus,
  FileText, Folder, FolderInput, GitBranch, Heart, Lightbulb, Mail, Megaphone, Moon, Palette, PenLine,
  RefreshCw, Rocket, Save, Settings, Search, ShieldCheck, ShoppingCart, SlidersHorizontal, Sparkles, Star,
  Sun, Tags, Target, Terminal, TrendingUp, Users, type LucideIcon,
} from 'lucide-react';

export const noteIconTable: Readonly<Record<string, LucideIcon>> = Object.freeze({
  Award, BookOpen, Braces, Briefcase, Bug, Building2, Calendar, ChevronDown, ChevronRight, CircleHelp,
  ClipboardList, Clock, Code, Code2, Cpu, Crown, Database, Eye, EyeOff, FileCode, FileSearch, FilePlus,
  FileText, Folder, FolderInput, GitBranch, Heart, Lightbulb, Mail, Megaphone, Moon, Palette, PenLine,
  RefreshCw, Rocket, Save, Settings, Search, ShieldCheck, ShoppingCart, SlidersHorizontal, Sparkles, Star,
  Sun, Tags, Target, Terminal, TrendingUp, Users,
});

export function noteIcon(name: string): LucideIcon | undefined {
  return Object.prototype.hasOwnProperty.call(noteIconTable, name) ? noteIconTable[name] : undefined;
}
